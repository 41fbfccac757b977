#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <type_traits>

// The registration of one entity class with the local database: the table
// name, and per column its name, SQL type, key flags, how to read and write
// the member, and the value a NULL reads as. Built once per entity (see the
// entity's mapping()) from member pointers; SqlDao builds every statement
// from it, so no entity carries SQL of its own.
template <class T>
class SqlEntityMapping
{
public:
    struct Column
    {
        QString name;
        QString sqlType;
        bool primaryKey = false;
        bool autoIncrement = false;
        std::function<QVariant(const T &)> get;
        std::function<void(T &, const QVariant &)> set;
        // What a NULL (or a column missing from the result) reads as.
        QVariant nullValue;
    };

    explicit SqlEntityMapping(QString tableName)
        : m_tableName(std::move(tableName))
    {
    }

    // An "INTEGER" key that the database numbers.
    template <class Member>
    SqlEntityMapping &autoIncrementId(const char *name, Member T::*member)
    {
        Column &c = add(name, member, QVariant());
        c.primaryKey = true;
        c.autoIncrement = true;
        return *this;
    }

    // A key the writer supplies.
    template <class Member>
    SqlEntityMapping &key(const char *name, Member T::*member)
    {
        add(name, member, QVariant()).primaryKey = true;
        return *this;
    }

    template <class Member>
    SqlEntityMapping &column(const char *name, Member T::*member, const QVariant &nullValue = QVariant())
    {
        add(name, member, nullValue);
        return *this;
    }

    const QString &tableName() const { return m_tableName; }
    const QList<Column> &columns() const { return m_columns; }

    const Column &primaryKey() const
    {
        for (const Column &c : m_columns) {
            if (c.primaryKey)
                return c;
        }
        return m_columns.first();
    }

    // Fills an entity from a result row, matching columns by name.
    void read(T &entity, const QSqlRecord &record) const
    {
        for (const Column &c : m_columns) {
            const int index = record.indexOf(c.name);
            const QVariant value = index < 0 ? QVariant() : record.value(index);
            c.set(entity, value.isNull() ? c.nullValue : value);
        }
    }

private:
    template <class Member>
    Column &add(const char *name, Member T::*member, const QVariant &nullValue)
    {
        static_assert(std::is_same<Member, int>::value || std::is_same<Member, double>::value
                          || std::is_same<Member, bool>::value || std::is_same<Member, QString>::value,
                      "columns are int, double, bool or QString");
        Column c;
        c.name = QString::fromLatin1(name);
        c.sqlType = sqlTypeOf<Member>();
        c.nullValue = nullValue.isValid() ? nullValue : QVariant::fromValue(Member());
        c.get = [member](const T &entity) { return toBindValue(entity.*member); };
        c.set = [member](T &entity, const QVariant &value) { entity.*member = fromVariant<Member>(value); };
        m_columns.append(c);
        return m_columns.last();
    }

    template <class Member>
    static QString sqlTypeOf()
    {
        if (std::is_same<Member, int>::value)
            return QStringLiteral("INTEGER");
        if (std::is_same<Member, double>::value)
            return QStringLiteral("FLOAT");
        if (std::is_same<Member, bool>::value)
            return QStringLiteral("SMALLINT");
        return QStringLiteral("TEXT");
    }

    static QVariant toBindValue(int value) { return value; }
    static QVariant toBindValue(double value) { return value; }
    static QVariant toBindValue(bool value) { return value ? 1 : 0; }
    // A null QString would be bound as NULL; an empty text stays text.
    static QVariant toBindValue(const QString &value)
    {
        return value.isNull() ? QString(QLatin1String("")) : value;
    }

    template <class Member>
    static Member fromVariant(const QVariant &value)
    {
        if constexpr (std::is_same<Member, int>::value)
            return value.toInt();
        else if constexpr (std::is_same<Member, double>::value)
            return value.toDouble();
        else if constexpr (std::is_same<Member, bool>::value)
            return value.toInt() != 0;
        else
            return value.toString();
    }

    QString m_tableName;
    QList<Column> m_columns;
};
